#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/MetafilePlayer.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TEmfWriterDevice;

// A vector picture: recorded through a TMetafileCanvas or loaded from an .emf or .wmf file. Its
// size is in pixels at 96 pixels per inch. Recorded pictures are held as enhanced metafiles;
// the placeable Windows metafile is made from one on demand.
class TMetafile : public TGraphic
{
public:
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    // The size the next recording gets; a loaded picture keeps its own until then.
    void SetWidth(int width) { m_width = std::max(0, width); }
    void SetHeight(int height) { m_height = std::max(0, height); }
    // Which format SaveToFile writes: enhanced, or placeable Windows.
    bool Enhanced = true;

    TMetafileKind Kind() const { return m_kind; }
    bool IsEmpty() const { return m_data.isEmpty(); }
    void Clear();

    // False (and the picture empty) for a file that is missing or damaged.
    bool LoadFromFile(const QString& path);
    bool LoadFromBytes(const QByteArray& bytes);
    // False when the picture is empty or the file cannot be written.
    bool SaveToFile(const QString& path, QString* error = nullptr) const;

    // The picture as an enhanced metafile; empty for a loaded Windows metafile.
    QByteArray EnhancedBytes() const;
    // The picture as a placeable Windows metafile.
    QByteArray WindowsBytes() const;

    bool DrawOn(TCanvas& canvas, const TRect& rect) const override;

private:
    friend class TMetafileCanvas;
    QByteArray m_data;
    TMetafileKind m_kind = TMetafileKind::None;
    int m_width = 0;
    int m_height = 0;
};

// A canvas that records into a metafile at the metafile's size; closing it (or destroying it)
// completes the picture and replaces what the metafile held.
class TMetafileCanvas : public TCanvas
{
public:
    explicit TMetafileCanvas(TMetafile& metafile);
    ~TMetafileCanvas();
    TMetafileCanvas(const TMetafileCanvas&) = delete;
    TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

    void Close();

private:
    TMetafile& m_metafile;
    std::unique_ptr<TEmfWriterDevice> m_device;
};
