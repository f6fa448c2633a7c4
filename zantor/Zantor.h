#pragma once

// The one entry of the equation library. The program binds it by name after loading the
// library, so the name and the argument list never change.
//
// Computes the equation in `text` (UTF-16, NUL-terminated) and returns its value. Whenever the
// text cannot be computed (empty text, a null pointer, a syntax error, an unknown name, a result
// that is not a finite number), the result is exactly `fallback`: callers have no other way to
// tell a failure. Nothing is ever thrown out of this function.
extern "C" __attribute__((visibility("default"))) double ZantorCalcW(const char16_t* text,
                                                                    double fallback) noexcept;
