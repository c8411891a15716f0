// The pass and fail sounds of the production view: two short WAV files of
// the program's resources, played through Qt Multimedia. A scripted or
// offscreen run touches no audio device; without an audio output the
// system beep stands in.
#include <QApplication>
#include <QAudioDevice>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "gui/QtUi.h"

namespace gui {

namespace {

bool AudioWanted() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

std::unique_ptr<QSoundEffect> MakeSound(const char* resource) {
    auto sound = std::make_unique<QSoundEffect>();
    sound->setSource(QUrl(QString::fromLatin1(resource)));
    sound->setVolume(0.8f);
    return sound;
}

}  // namespace

QtUi::~QtUi() = default;

void QtUi::playSound(kit::Sound which) {
    if (scripted_) return print("sound", which == kit::Sound::Pass ? "pass" : "fail");
    if (!AudioWanted()) return;
    if (QMediaDevices::audioOutputs().isEmpty()) return QApplication::beep();
    std::unique_ptr<QSoundEffect>& sound = which == kit::Sound::Pass ? passSound_ : failSound_;
    if (!sound) sound = MakeSound(which == kit::Sound::Pass ? "qrc:/sounds/pass.wav" : "qrc:/sounds/fail.wav");
    if (sound->status() == QSoundEffect::Error) return QApplication::beep();
    sound->play();
}

}  // namespace gui
