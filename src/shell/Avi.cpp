/*
 * Opens a frameless window in the middle of the screen, plays a video in it and runs a timer
 * alongside. The constructor shows the window and starts the timer before it turns to the file, so
 * the wait does not depend on the video. A missing file, a player error and invalid media all lead
 * to reportVideoError, which speaks once per window.
 */
#include "shell/Avi.h"

#include "uikit/Application.h"
#include "uikit/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

TfAvi* fAvi = nullptr;

TfAvi::TfAvi(const QString& videoFile, int interval, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      Panel1(new QVideoWidget(this)),
      Player(new QMediaPlayer(this)),
      Timer(new QTimer(this))
{
    fAvi = this;
    setObjectName(QStringLiteral("fAvi"));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Player->setObjectName(QStringLiteral("Player"));
    Timer->setObjectName(QStringLiteral("Timer"));
    // Closing the main window ends the program although the splash is still up.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    setFixedSize(321, 229);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer->setInterval(interval);
    connect(Timer, &QTimer::timeout, this, &TfAvi::TimerTimer);

    show();
    Timer->start();
    FormCreate(videoFile);
}

TfAvi::~TfAvi()
{
    if (fAvi == this)
        fAvi = nullptr;
}

void TfAvi::FormCreate(const QString& videoFile)
{
    const QString shown = QDir::toNativeSeparators(videoFile);
    // Copies the path text, because the connected handlers run long after this method has
    // returned. They are connected before setSource so that no early error is missed.
    const auto unplayable = [this, shown](const QString& why) {
        reportVideoError(QStringLiteral("Не удаётся воспроизвести %1\n%2").arg(shown, why));
    };
    connect(Player, &QMediaPlayer::errorOccurred, this,
            [unplayable](QMediaPlayer::Error, const QString& text) { unplayable(text); });
    connect(Player, &QMediaPlayer::mediaStatusChanged, this, [this, unplayable](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            unplayable(Player->errorString());
    });
    // The player learns of a missing file only later and in its own words;
    // the librarian should hear at once which file is missing.
    if (!QFileInfo(videoFile).isFile()) {
        reportVideoError(QStringLiteral("Не найден файл %1").arg(shown));
        return;
    }
    Player->setVideoOutput(Panel1);
    Player->setSource(QUrl::fromLocalFile(videoFile));
    Player->play();
}

void TfAvi::TimerTimer()
{
    // A QTimer repeats by default; stopping it at the first timeout makes it inactive for good,
    // while the video plays on.
    Timer->stop();
}

void TfAvi::reportVideoError(const QString& text)
{
    // A broken file makes the player complain more than once.
    if (m_failed)
        return;
    // Set before stop() and the message, since either may let further player signals in.
    m_failed = true;
    Player->stop();
    uikit::Dialogs::instance().error(this, uikit::Application::errorCaption(), text.trimmed());
}
