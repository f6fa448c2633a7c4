#pragma once

#include <iconv.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace enctest {

// Bytes written as a list of values, so that zero bytes and escapes read plainly in the tables.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Hex dump for failure messages.
inline std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty())
            s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Converts UTF-8 text into another encoding through the system's iconv.
inline std::string Iconv(std::string_view utf8, const char* to)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot write ") + to);
    std::string in(utf8);
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (rc != static_cast<size_t>(-1))
        rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // return to the initial shift state
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        throw std::runtime_error(std::string("iconv cannot convert the text to ") + to);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace enctest
