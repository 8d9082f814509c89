// Counts the files put in place at a file path. Every write of the list file
// ends with one: a temporary file linked in under the name, or renamed onto it,
// so this counts the writes themselves, which neither timestamps nor inode
// numbers can do reliably (both may repeat between two quick writes).
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/inotify.h>
#include <unistd.h>

namespace testing_support {

class PlacementWatch {
public:
    explicit PlacementWatch(const QString& filePath)
        : name_(QFile::encodeName(QFileInfo(filePath).fileName())) {
        const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
        // The kernel merges an event into an identical one still queued just
        // before it, so two renames onto the file in a row would count as one;
        // watching the temporary file's side of the rename too keeps them apart.
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor_ >= 0 &&
            ::inotify_add_watch(descriptor_, folder.constData(), IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE) < 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~PlacementWatch() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    PlacementWatch(const PlacementWatch&) = delete;
    PlacementWatch& operator=(const PlacementWatch&) = delete;

    bool valid() const { return descriptor_ >= 0; }

    // How many files were put in place at the path since the watch began. The kernel
    // queues the events when the rename happens, so no waiting is needed.
    int placements() {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if ((event->mask & (IN_MOVED_TO | IN_CREATE)) != 0 && event->len > 0 &&
                    name_ == QByteArray(event->name))
                    ++count_;
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
        return count_;
    }

private:
    QByteArray name_;
    int descriptor_ = -1;
    int count_ = 0;
};

} // namespace testing_support
