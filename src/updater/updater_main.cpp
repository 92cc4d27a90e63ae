// The update program's entry. Its window, version checks and installation arrive with the update
// program's own work; until then it says so and ends without touching anything.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "RVO-UpdateService: the update program is not built yet; nothing was changed.\n");
    return 1;
}
