#include "platform/CNumericLocale.h"

#include <QtGlobal>

#include <clocale>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <locale.h>

CNumericLocale::CNumericLocale()
{
    // Windows keeps a locale per thread only when asked to; the previous mode is restored afterwards.
    m_previousMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (const char* name = std::setlocale(LC_NUMERIC, nullptr))
        m_previous = _strdup(name);
    std::setlocale(LC_NUMERIC, "C");
}

CNumericLocale::~CNumericLocale()
{
    if (m_previous) {
        std::setlocale(LC_NUMERIC, static_cast<const char*>(m_previous));
        std::free(m_previous);
    }
    _configthreadlocale(m_previousMode);
}

#else
#include <locale.h>
#ifdef Q_OS_DARWIN
#include <xlocale.h>
#endif

CNumericLocale::CNumericLocale()
{
    const locale_t current = uselocale(locale_t(nullptr));
    // Everything but the numbers stays as it is: a copy of the thread's locale with the numeric category of "C".
    const locale_t copy = duplocale(current);
    const locale_t own = copy ? newlocale(LC_NUMERIC_MASK, "C", copy) : locale_t(nullptr);
    if (!own) {
        if (copy)
            freelocale(copy);
        return; // out of memory: the writer runs in the locale it has
    }
    m_previous = current;
    m_own = own;
    uselocale(own);
}

CNumericLocale::~CNumericLocale()
{
    if (!m_own)
        return;
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_own));
}
#endif
