// The statement composers on any input: criterion filters, book statements
// and register entries are built from fixed fragments and integers only, so
// no typed pattern ever reaches a statement's text, and the pattern that is
// bound keeps to its parameter's size.

#include "FuzzInput.h"
#include "data/DM.h"
#include "data/Statements.h"
#include "dbkit/Field.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

TDM_frm& module()
{
    static int argc = 1;
    static char name[] = "fuzz_statements";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TDM_frm dm;
    return dm;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int criterion = in.integer() % 20;
    const bool archive = in.byte() & 1;
    const int code = in.integer();
    const int copies = in.integer();
    const QString typed = in.text(8192);

    const QString pattern = upperPattern(typed);
    FUZZ_CHECK(!pattern.isNull());
    FUZZ_CHECK(dbkit::textLength(pattern) <= kPatternCapacity);
    FUZZ_CHECK(!pattern.contains(QStringLiteral("%%")));

    TDM_frm& dm = module();
    dm.Filtra(criterion, pattern, archive);
    const QString statement = dm.FilterStatement;
    if (criterion >= 0 && criterion <= 13) {
        FUZZ_CHECK(dm.FilterPattern == pattern);
        // The statement is the same whatever was typed.
        dm.Filtra(criterion, QStringLiteral("X"), archive);
        FUZZ_CHECK(dm.FilterStatement == statement);
        FUZZ_CHECK(statement.contains(QStringLiteral(":fin")));
    }

    const QString decimal = QString::number(code);
    for (const QStringList* list : {&data::kToBasket, &data::kToArchive, &data::kFromBasket}) {
        const QStringList built = data::forBook(*list, code);
        FUZZ_CHECK(built.size() == list->size());
        for (qsizetype i = 0; i < built.size(); ++i)
            FUZZ_CHECK(built[i].startsWith(list->at(i)) && built[i].endsWith(decimal));
    }
    const QString entry = data::registerEntry(code, copies);
    FUZZ_CHECK(entry.contains(decimal));
    FUZZ_CHECK(data::entersRegistrationBook(copies) == (copies >= data::kRegistrationCopies));
    return 0;
}
