/*
 * Keeps loaded pictures in a map by path, guarded by one mutex, and loads a file again when its
 * modification time or size differs from the entry.
 */
#include "select/AnnotationImages.h"

#include <QFileInfo>

std::shared_ptr<const TPicture> TAnnotationImages::Picture(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        const std::lock_guard lock(m_mutex);
        m_entries.erase(path);
        return nullptr;
    }
    // Time and size are taken before loading: if the file is rewritten meanwhile, the entry holds
    // the old stamp and the next call sees the difference.
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(path);
    if (found != m_entries.end() && found->second.Modified == modified && found->second.Size == size)
        return found->second.Picture;
    auto picture = std::make_shared<TPicture>();
    std::shared_ptr<const TPicture> kept;
    if (picture->LoadFromFile(path) && picture->Graphic() != nullptr)
        kept = std::move(picture);
    m_entries[path] = TEntry{modified, size, kept};
    return kept;
}

void TAnnotationImages::KeepOnly(const QStringList& paths) const
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (paths.contains(it->first))
            ++it;
        else
            it = m_entries.erase(it);
    }
}
