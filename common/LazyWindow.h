#pragma once

#include <functional>
#include <memory>

// A window made when it is first used rather than at start: dialogs the first picture does
// not need cost start-up time (a print set-up dialog asks the print system for its printers).
// Used like the pointer it replaces; Make is set before the first use.
template <class T> class TLazyWindow
{
public:
    std::function<std::unique_ptr<T>()> Make;

    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }
    T* get() { return &Get(); }
    // True once the window exists.
    bool IsMade() const { return m_window != nullptr; }
    void reset() { m_window.reset(); }

private:
    T& Get()
    {
        if (!m_window)
            m_window = Make();
        return *m_window;
    }

    std::unique_ptr<T> m_window;
};
