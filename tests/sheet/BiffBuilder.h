#pragma once

// Builds synthetic BIFF record streams for the book reader's tests.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace biff {

class Bytes
{
public:
    Bytes& u8(int v)
    {
        data.append(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16(int v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
    Bytes& f64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            u8(static_cast<int>((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& raw(const QByteArray& b)
    {
        data.append(b);
        return *this;
    }
    // Latin-1 bytes of the text.
    Bytes& latin(const QString& s)
    {
        data.append(s.toLatin1());
        return *this;
    }
    Bytes& utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // A BIFF8 string: count (1 or 2 bytes), option byte, characters (compressed when all fit
    // in 8 bits, unless wide is forced).
    Bytes& ustr(const QString& s, int countWidth, bool wide = false)
    {
        bool needWide = wide;
        for (QChar c : s)
            needWide = needWide || c.unicode() > 0xFF;
        countWidth == 1 ? u8(static_cast<int>(s.size())) : u16(static_cast<int>(s.size()));
        u8(needWide ? 1 : 0);
        return needWide ? utf16(s) : latin(s);
    }
    // A byte string with a 1- or 2-byte length.
    Bytes& bstr(const QString& s, int lengthWidth)
    {
        lengthWidth == 1 ? u8(static_cast<int>(s.size())) : u16(static_cast<int>(s.size()));
        return latin(s);
    }
    QByteArray data;
};

// A record stream with positions that later records can refer to.
class Stream
{
public:
    Stream& rec(int id, const QByteArray& body)
    {
        Bytes h;
        h.u16(id).u16(static_cast<int>(body.size()));
        data.append(h.data).append(body);
        return *this;
    }
    Stream& rec(int id, const Bytes& body) { return rec(id, body.data); }
    Stream& rec(int id) { return rec(id, QByteArray()); }

    // BOF of BIFF5-BIFF8 (id 0x0809): version field 0x0600 for BIFF8, 0x0500 for BIFF5.
    Stream& bof(int type, int version = 0x0600) { return rec(0x0809, Bytes().u16(version).u16(type).u32(0)); }
    Stream& eof() { return rec(0x000A); }
    qint64 pos() const { return data.size(); }

    // BOUNDSHEET with a placeholder position; returns the place to patch.
    qint64 boundSheet(const QString& name, int visibility, int type, bool biff8 = true)
    {
        const qint64 at = pos() + 4;
        Bytes b;
        b.u32(0).u8(visibility).u8(type);
        biff8 ? b.ustr(name, 1) : b.bstr(name, 1);
        rec(0x0085, b);
        return at;
    }
    void patch32(qint64 at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    Stream& number(int row, int col, double v, int xf = 0)
    {
        return rec(0x0203, Bytes().u16(row).u16(col).u16(xf).f64(v));
    }
    Stream& label8(int row, int col, const QString& s)
    {
        return rec(0x0204, Bytes().u16(row).u16(col).u16(0).ustr(s, 2));
    }
    Stream& rk(int row, int col, uint32_t rk, int xf = 0)
    {
        return rec(0x027E, Bytes().u16(row).u16(col).u16(xf).u32(rk));
    }
    Stream& formula(int row, int col, const QByteArray& result8, int xf = 0)
    {
        return rec(0x0006, Bytes().u16(row).u16(col).u16(xf).raw(result8).u16(0).u32(0).u16(0));
    }

    QByteArray data;
};

// The RK form of a small integer.
inline uint32_t RkInt(int v)
{
    return (static_cast<uint32_t>(v) << 2) | 2;
}

} // namespace biff
