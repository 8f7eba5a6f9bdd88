/*
 * Evaluates the expression once; when false, its text, file and line reach stderr before abort().
 */
#ifndef PURGIXD_DOSRT_ASSERT_H
#define PURGIXD_DOSRT_ASSERT_H

extern "C" [[noreturn]] void dosrtAssertFailed(const char *szExpression, const char *szFile, int iLine);

#define assert(expression) \
    ((expression) ? static_cast<void>(0) : dosrtAssertFailed(#expression, __FILE__, __LINE__))

#endif
