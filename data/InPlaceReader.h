#pragma once

#include "data/ReadState.h"

#include <QString>

#include <functional>

// Reads a data file of a text type (fixed columns, comma, tab, space) straight from its bytes
// into the read's single table: the file is read by position, cut into lines and cells and
// parsed by several threads at once when it is big, the blocks joined in file order. The
// table ends exactly as the line-by-line read of the loaded text would leave it.
//
// It takes the files whose lines break on the bytes CR and LF: a file in an encoding that reads
// 7-bit bytes as ASCII (Shift_JIS, EUC-JP, UTF-8), or in ISO-2022-JP, whose escapes carry a state
// from line to line (such a file is read one block after the other, each from the state the one
// before ended in), with or without block names. ASCII lines are parsed as their bytes; a block
// of lines that holds other bytes is decoded as the loaded text decodes it, so positions and
// names are characters there as well. Text another process sent is taken only when it is ASCII.
// For any other file, or one it cannot open, it changes nothing and answers false, and the caller
// reads the file the long way. Throws EReadError where the long way would (a file without text).
//
// The file's lines are not kept: the format record is left without lines, naming the file, so
// whoever needs them next loads them. (A member extracted from an archive goes right after the
// read: its caller loads the start of its lines while the copy is still there.)
bool ReadTextFileInPlace(TReadState& state);

// Whether the read of `state` (its file, format and columns set up) can take up the file where
// `resume` ended: the file is the one read then, it only grew (the bytes at its head and before
// that end are as they were), its head gives the same encoding, and it is a plain text file the
// read in place takes (ASCII so far, or in the encoding the whole read settled; ISO-2022-JP goes
// on in the escape state the read ended in, kept with the resume). With it set as state.Resume,
// ReadTextFileInPlace reads only the lines from that end on, with the state the caller restored
// from the resume. Anything else reads the file whole.
//
// The proof that the bytes read before are as they were: the file grew past the size it had, and
// the digests of its head, of the bytes before the read's end and of a further slice in turn
// are those the resume keeps (the slice's place and the digests of the last take-ups, joined,
// are renewed in `resume`). A change anywhere in the bytes read is found within sixteen
// take-ups (within one in a file of a megabyte or less), or in a file of more than 128 MiB,
// within one take-up per 8 MiB of it.
bool CanTakeUpRead(const TReadState& state, TReadResume& resume);

// How many bytes of the digests a take-up compares beside the head and the end (0 restores the
// default, a sixteenth of the file, at least a megabyte and at most 8 MiB). For the tests, which
// show the turns on a small file.
void SetTakeUpLookBytes(long long bytes);

// Sets how many threads a read may use and how many bytes one block of work holds; 0 restores
// the default of each, a negative thread count turns the in-place read off (every file reads
// the long way). For the tests, which compare the long way with reads of one thread and many,
// cut into small blocks.
void SetInPlaceReadLimits(int threads, long long blockBytes);

// With `off`, a read lays out no room for its threads' buffers at its start, as when the
// system has none to give: every buffer takes pages of its own. For the tests, which read both
// ways.
void SetReadRoomOff(bool off);

// Calls `step` on the reading thread once the read in place has joined the first block of its
// source into the tables, while the rest is still to come; null for none. For the tests, which
// change a file in the middle of its read.
void SetFirstBlockJoined(std::function<void()> step);

// The longest line a read takes (0 restores the default of 64 MiB): a longer one ends the read
// with LineTooLongText. For the tests, which show the bound on a small file.
void SetLongestLine(long long bytes);
long long LongestLineBytes();
QString LineTooLongText(long long longest);
