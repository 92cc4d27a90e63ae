// ThreadSanitizer reads these when the suite runs in a TSan build (other builds never call it).
//
// The fake back end serves with Debian's cpp-httplib, a shared library built without ThreadSanitizer: the
// hand-over between its own worker threads is invisible to TSan, which then reports races whose two
// sides both lie inside that library (seen when the image loader holds several requests at once). Only
// reports with a frame in that library are silenced; the image cache and its loader stay fully checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libcpp-httplib.so\n";
}
