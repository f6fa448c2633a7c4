/*
 * Holds a vector picture as raw metafile bytes together with its kind and pixel size, and
 * converts, saves or draws it. Bytes come in through LoadFromBytes, which has them inspected
 * first, or from a TMetafileCanvas, whose Close hands over what was recorded. Drawing and the
 * conversion to the 16-bit format both replay the bytes with PlayMetafile.
 */
#include "platform/gfx/Metafile.h"

#include "platform/gfx/MetafileWriter.h"
#include "platform/rtl/FileUtils.h"

#include <QFile>

namespace {

// A picture file is read whole; past this size it is refused rather than read.
constexpr qint64 MaxFileBytes = qint64(256) << 20;

} // namespace

void TMetafile::Clear()
{
    // The size stays, since the next recording takes it.
    m_data.clear();
    m_kind = TMetafileKind::None;
}

bool TMetafile::LoadFromBytes(const QByteArray& bytes)
{
    TMetafileInfo info;
    if (!InspectMetafile(bytes, &info)) {
        Clear();
        return false;
    }
    m_data = bytes;
    m_kind = info.Kind;
    m_width = info.Width;
    m_height = info.Height;
    return true;
}

bool TMetafile::LoadFromFile(const QString& path)
{
    QFile file;
    // The size is tested before readAll, so an oversized file costs no memory.
    if (!OpenRegularFile(file, path) || file.size() > MaxFileBytes) {
        Clear();
        return false;
    }
    return LoadFromBytes(file.readAll());
}

QByteArray TMetafile::EnhancedBytes() const
{
    return m_kind == TMetafileKind::Enhanced ? m_data : QByteArray();
}

QByteArray TMetafile::WindowsBytes() const
{
    if (m_kind == TMetafileKind::Windows)
        return m_data;
    if (m_kind != TMetafileKind::Enhanced)
        return QByteArray();
    // The same picture played onto the 16-bit writer, one pixel a unit.
    TWmfWriterDevice device(QSize(m_width, m_height));
    TCanvas canvas(&device);
    PlayMetafile(m_data, canvas, Bounds(0, 0, m_width, m_height));
    return device.Finish();
}

bool TMetafile::SaveToFile(const QString& path, QString* error) const
{
    const QByteArray bytes = Enhanced ? EnhancedBytes() : WindowsBytes();
    if (bytes.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("The picture is empty.");
        return false;
    }
    return SaveFileBytes(path, bytes, error);
}

bool TMetafile::DrawOn(TCanvas& canvas, const TRect& rect) const
{
    return !m_data.isEmpty() && PlayMetafile(m_data, canvas, rect);
}

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile)
    : m_metafile(metafile),
      m_device(std::make_unique<TEmfWriterDevice>(QSize(metafile.Width(), metafile.Height())))
{
    SetDevice(m_device.get());
}

TMetafileCanvas::~TMetafileCanvas()
{
    Close();
}

void TMetafileCanvas::Close()
{
    // A second call, such as the destructor's after an explicit Close, finds no device and leaves
    // the metafile alone.
    if (!m_device)
        return;
    const QByteArray bytes = m_device->Finish();
    // Detached before the device is destroyed, so the canvas is not left pointing at a dead one.
    SetDevice(nullptr);
    m_device.reset();
    m_metafile.m_data = bytes;
    m_metafile.m_kind = TMetafileKind::Enhanced;
}
