// Posts one book through the data module, says so, and waits to be killed.
#include "data/DM.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDM_frm dm;
    dm.programDir = app.arguments().value(1);
    dm.login = [](const QString&, const QString&) -> std::optional<QString> {
        return qEnvironmentVariable("CHILD_PASSWORD");
    };
    dm.DataModuleCreate();
    dm.tBooks->insert();
    dm.tBooks->edit();
    dm.tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Книга из убитого процесса"));
    dm.tBooks->post();
    std::puts("posted");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
