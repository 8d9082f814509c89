// Counts the files renamed onto a file path. Every write of a list
// or INI file ends with one such rename (temporary file -> target), so this
// counts the writes themselves, which neither timestamps nor inode numbers can
// do reliably (both may repeat between two quick writes).
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/inotify.h>
#include <unistd.h>

namespace testing_support {

class RenameWatch {
public:
    explicit RenameWatch(const QString& filePath)
        : name_(QFile::encodeName(QFileInfo(filePath).fileName())) {
        const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
        // The kernel merges an event into an identical one still queued just
        // before it, so two renames onto the file in a row would count as one;
        // watching the temporary file's side of the rename too keeps them apart.
        descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor_ >= 0 &&
            ::inotify_add_watch(descriptor_, folder.constData(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~RenameWatch() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    bool valid() const { return descriptor_ >= 0; }

    // How many renames onto the file happened since the watch began. The kernel
    // queues the events when the rename happens, so no waiting is needed.
    int renames() {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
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
