#include "app/Program.h"

int main(int argc, char** argv)
{
    return RunKurvex(argc, argv);
}
