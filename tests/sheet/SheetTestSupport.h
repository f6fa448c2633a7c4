#pragma once

#include "platform/rtl/DateTimeText.h"

namespace sheettest {

// Format codes are tested by formatting the current moment; tests fix that moment so that no
// answer depends on when the tests run.
class TFixedClock
{
public:
    explicit TFixedClock(TDateTime now)
    {
        SetNowProvider([now] { return now; });
    }
    ~TFixedClock() { SetNowProvider({}); }
    TFixedClock(const TFixedClock&) = delete;
    TFixedClock& operator=(const TFixedClock&) = delete;
};

// 15 March 2024, 13:30:00.
constexpr TDateTime Moment = 45366.5625;

} // namespace sheettest
