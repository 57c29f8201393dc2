#include "ui/MountWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace ZQWC {

const QString CMountWatcher::kMountTable = QStringLiteral("/proc/self/mounts");

CMountWatcher::CMountWatcher(QObject* parent, const QString& mountTable) : QObject(parent) {
    fd_ = ::open(mountTable.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    // The table answers poll with POLLPRI once after each change; the notifier's
    // exception kind is that condition.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CMountWatcher::MountsChanged);
}

CMountWatcher::~CMountWatcher() {
    delete notifier_;
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace ZQWC
