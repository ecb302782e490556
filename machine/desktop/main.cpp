#include "app/program.h"

int main() {
    ripple_main();
}
