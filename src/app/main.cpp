// tamble: the window program.
#include "app/TambleApp.h"

int main(int argc, char* argv[])
{
    CtambleApp app(argc, argv);
    app.InitInstance();
    return app.ExitInstance();
}
