#pragma once

// While it lives, the C library formats and reads numbers of this thread with a "." as the decimal point.
//
// Qt puts the C library into the user's locale at start-up, so printf-style formatting in a library (the workbook
// writer writes its widths and margins with it) would write "18,71" on a Russian desktop and make the file invalid.
// The guard changes the numeric category for the calling thread only, so nothing else of the program notices.
class CNumericLocale
{
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    void* m_previous = nullptr; // the thread's locale before (POSIX) or the numeric locale's name (Windows)
    void* m_own = nullptr;
    int m_previousMode = 0;
};
