#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace ZQWC {

// Tells when a file system is mounted or unmounted: the kernel marks its mount table
// as changed (an exceptional condition on the open table), which the event loop sees
// without polling.
class CMountWatcher : public QObject {
    Q_OBJECT
public:
    static const QString kMountTable;

    explicit CMountWatcher(QObject* parent, const QString& mountTable = kMountTable);
    ~CMountWatcher() override;

    // False when the table could not be opened; nothing is then told.
    bool Watching() const { return notifier_ != nullptr; }

Q_SIGNALS:
    void MountsChanged();

private:
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ZQWC
