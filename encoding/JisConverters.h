#pragma once

#include <cstdint>
#include <string>

// Incremental converters between Shift_JIS (code page 932), EUC-JP and ISO-2022-JP (7-bit JIS).
// The caller appends input to Pending and calls a conversion as often as input arrives; each
// call converts what is complete, appends to Output and leaves an unfinished character in
// Pending for the next call. Nothing fails: what cannot be converted becomes "?".

// Shift state of the ISO-2022-JP side.
enum JisMode : std::int32_t
{
    ModeAscii = 0,
    ModeJisX0208 = 1,
    ModeKatakana = 2, // after ESC ( I
    ModeJisX0212 = 3,
    ModeShiftKatakana = 4, // between the shift bytes 0x0F ... 0x0E
};

struct CodeConverter
{
    std::string Pending;            // input not yet converted
    std::string Output;             // converted text; appended to, never cleared
    JisMode Mode = ModeAscii;       // shift state of the ISO-2022-JP side
    JisMode OutputMode = ModeAscii; // shift state of Output, for WidenJisKana only
};

// Shift_JIS or EUC-JP in Pending -> ISO-2022-JP in Output; Mode is the state Output is in.
void ConvertSjisToJis(CodeConverter& converter);
void ConvertEucToJis(CodeConverter& converter);
// Returns Output to ASCII and turns what is still pending into "?".
void FinishJisOutput(CodeConverter& converter);
// Appends one "?" for every pending byte and empties Pending.
void FlushPending(CodeConverter& converter);

// ISO-2022-JP in Pending -> Shift_JIS or EUC-JP in Output; Mode is the input's shift state.
// End with FlushPending.
void ConvertJisToSjis(CodeConverter& converter);
void ConvertJisToEuc(CodeConverter& converter);

// ISO-2022-JP that may hold half-width katakana -> ISO-2022-JP without them: every half-width
// katakana becomes its full-width form, joined with a following voiced or semi-voiced mark where
// one exists. Mode is the input's shift state, OutputMode that of Output. End with
// FinishWidenJisKana.
void WidenJisKana(CodeConverter& converter);
// Widens what is still pending as final input (a katakana waiting for a mark is taken alone),
// returns Output to ASCII and turns what remains pending (an unfinished pair or escape
// sequence) into "?".
void FinishWidenJisKana(CodeConverter& converter);

// Full-width JIS X 0208 code of each half-width katakana 0x21..0x5F, indexed by code - 0x21.
extern const std::uint16_t KanaWidthTable[63];
