#pragma once
// The splash window: plays the logo video beside the program while start-up
// waits for its timer. It stays open behind the main window until the end.

#include <QString>
#include <QWidget>

class QMediaPlayer;
class QTimer;
class QVideoWidget;

class TfAvi : public QWidget {
    Q_OBJECT
public:
    // `videoFile` is the program directory's "logotip.avi"; `interval` the
    // wait in milliseconds (tests shorten it). Shows itself and starts the
    // video and the timer.
    explicit TfAvi(const QString& videoFile, int interval = 3000, QWidget* parent = nullptr);
    ~TfAvi() override;

    QVideoWidget* Panel1;
    QMediaPlayer* Player;
    QTimer* Timer;

    // Whether the video's failure has already been reported.
    bool videoFailed() const { return m_failed; }

private:
    void FormCreate(const QString& videoFile);
    void TimerTimer();
    void reportVideoError(const QString& text);

    bool m_failed = false;
};

// The most recently created splash window.
extern TfAvi* fAvi;
