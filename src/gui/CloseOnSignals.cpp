#include "gui/CloseOnSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

namespace gui {

namespace {

int signalWrite = -1;

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalWrite, &byte, 1);
}

}  // namespace

void CloseOnSignals(QWidget& window) {
    int fds[2];
    if (signalWrite >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
    signalWrite = fds[0];
    const int signalRead = fds[1];
    auto* notifier = new QSocketNotifier(signalRead, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [signalRead, &window] {
        char drain[16];
        while (read(signalRead, drain, sizeof drain) > 0) {}
        window.close();
    });

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

}  // namespace gui
