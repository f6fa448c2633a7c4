#pragma once

#include "platform/gfx/Images.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>

// The pictures of the image annotations, each read from its file once and kept with the
// annotation rows: a drawing takes the kept picture as long as the file's modification time
// and size are those it was read with, so a picture edited on disk shows at the next drawing
// and an unchanged one is not decoded again for every drawing of the page. A file that cannot
// be read as a picture is remembered the same way and not tried again until it changes.
// Drawings on several threads may ask at once.
class TAnnotationImages
{
public:
    // The picture of the file (a full path), or null when it is missing or not a picture.
    std::shared_ptr<const TPicture> Picture(const QString& path) const;
    // Forgets the pictures of every file but these (the rows' files as they stand).
    void KeepOnly(const QStringList& paths) const;

private:
    struct TEntry
    {
        QDateTime Modified;
        qint64 Size = -1;
        std::shared_ptr<const TPicture> Picture;
    };
    mutable std::mutex m_mutex;
    mutable std::map<QString, TEntry> m_entries;
};
