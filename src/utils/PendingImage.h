#pragma once

// The picture an image popup holds until it is uploaded. A file the popup owns (a camera capture,
// or a temporary copy it made) is deleted once its upload succeeded or when it is discarded or
// replaced, and only while it lies in the private folder; a file the user picked is never
// touched. After a failed upload the picture stays.

#include <QMetaObject>
#include <QString>
#include <functional>
#include <optional>

class BlocBase;

class PendingImage {
public:
    PendingImage() = default;
    PendingImage(const PendingImage&) = delete;
    PendingImage& operator=(const PendingImage&) = delete;
    // Nothing is deleted here: the popup discards or hands the file on when it finishes, however
    // it was closed.
    ~PendingImage();

    std::optional<QString> path() const { return m_path; }
    bool isPending() const { return m_path.has_value(); }
    bool isOwned() const { return m_owned; }

    // A new picture; an owned one pending before is deleted (unless it is the same file).
    void set(const QString& path, bool owned);
    // The user gave the picture up: an owned file is deleted, then nothing is pending.
    void discard();
    // The upload of `path` succeeded: when it is still pending, it is let go as on discard.
    bool uploaded(const QString& path);
    // The popup goes away while the picture uploads: an owned file is deleted once `ended`
    // (checked at every state change of the uploading state holder) says the upload is over.
    // Nothing is pending afterwards.
    void discardWhen(BlocBase& uploader, std::function<bool()> ended);

private:
    std::optional<QString> m_path;
    bool m_owned = false;
};
