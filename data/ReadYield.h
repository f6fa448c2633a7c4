#pragma once

#include <functional>

// A long read hands the window's thread back now and then, so that the window repaints and
// takes in (and holds until the read ends) the commands other processes send while a big file
// is read. Readers call ReadProgress where nothing is half-done as the window's thread sees
// it; the program says what a yield does. The view paints its last picture meanwhile and the
// tables being filled are read by nobody but the reader.

// Marks a read under way for as long as it lives. Reads nest (a project's files are read one
// after another inside the project's open); the read ends with the outermost.
class TReadUnderWay
{
public:
    TReadUnderWay();
    ~TReadUnderWay();
    TReadUnderWay(const TReadUnderWay&) = delete;
    TReadUnderWay& operator=(const TReadUnderWay&) = delete;
};

// Whether a read is under way: what would touch the project or the tables waits until it ends.
bool ReadUnderWay();

// A progress point of a read. On the thread that set the yield, during a read, it yields when
// the last yield is at least the interval ago; anywhere else, and inside a yield, it does
// nothing.
void ReadProgress();

// What a yield does, how often at most, and what runs once the outermost read has ended (on
// the read's thread, as its last step). An empty yield turns yielding off. The thread that
// calls this is the one whose reads yield.
void SetReadYield(std::function<void()> yield, int intervalMs = 40, std::function<void()> ended = {});

// Runs `work` on a thread of its own and yields meanwhile, for a long step that has no
// progress points of its own (a whole file loaded, a member extracted); returns once it is
// done, and throws what it threw. Where no yield would happen (no read under way, no yield
// set, another thread, inside a yield) it runs `work` right here. `work` must touch nothing
// that the window's thread uses: no widget, no message box.
void RunYielding(const std::function<void()>& work);
