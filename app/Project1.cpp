// The program's entry: the application object, the main window, the event loop.
#include "Application.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    pelmaro::Application application(argc, argv);
    TForm1 form;
    form.show();
    return application.exec();
}
