#include "store/RussianCollation.h"

#include "store/StoreError.h"

#include <QtGlobal>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <cstring>

namespace {

UCollator* openCollator()
{
    // The common ordering, in which Latin letters come before Cyrillic ones, with Ё as a letter of its own between
    // Е and Ж, as in the alphabet (ICU's own "ru" puts Cyrillic first and treats Ё as an accented Е).
    static const UChar rules[] = u"&е<ё<<<Ё";
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    UCollator* collator = ucol_openRules(rules, -1, UCOL_DEFAULT, UCOL_DEFAULT_STRENGTH, &parseError, &status);
    if (U_FAILURE(status))
        throw StoreError(
            QStringLiteral("Cannot open the Russian collation: %1").arg(QString::fromLatin1(u_errorName(status))));
    return collator;
}

int compareUtf8(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    // The table files hold UTF-8, which ICU compares as it is: no conversion of either text per comparison.
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), lengthA,
                         static_cast<const char*>(b), lengthB, &status);
    if (U_FAILURE(status)) { // only for malformed input; byte order then keeps the sort total
        const int common = std::memcmp(a, b, size_t(qMin(lengthA, lengthB)));
        if (common != 0)
            return common < 0 ? -1 : 1;
        return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

void closeCollator(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

namespace RussianCollation {

void registerOn(sqlite3* db)
{
    UCollator* collator = openCollator();
    const int rc = sqlite3_create_collation_v2(db, "RU", SQLITE_UTF8, collator, &compareUtf8, &closeCollator);
    if (rc != SQLITE_OK) {
        ucol_close(collator);
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

} // namespace RussianCollation
