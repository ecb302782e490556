// The few C library pieces the freestanding build needs: the memory routines the compiler
// may call on its own, the cosine, and formatted output to standard output.
#include <math.h>
#include <stdarg.h>
#include <stddef.h>

#include "machine/dos/dos.h"
#include "machine/machine.h"

extern "C" {

void* memset(void* destination, int value, size_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    while (count--)
        *d++ = static_cast<uint8_t>(value);
    return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    while (count--)
        *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    if (d < s) {
        while (count--)
            *d++ = *s++;
    } else {
        // With the destination at or above the source, the copy runs from the last byte down, so
        // that no source byte is overwritten before it is read; count is already lowered when it
        // serves as index.
        while (count--)
            d[count] = s[count];
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; i++)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// The coprocessor's cosine, rounded to double as a library cosine returns it (the value
// would otherwise stay in the register with 64 mantissa bits).
double cos(double x) {
    long double result;
    asm("fcos" : "=t"(result) : "0"(static_cast<long double>(x)));
    volatile double rounded = static_cast<double>(result);
    return rounded;
}

} // extern "C"

namespace {

struct Output {
    char buffer[80];
    uint16_t used = 0;

    void flush() {
        buffer[used] = '\0';
        dos_write_stdout(buffer);
        used = 0;
    }
    void put(char c) {
        // One byte stays back for the zero that flush adds: 79 characters fill the buffer, and the
        // 80th starts the next write.
        if (used == sizeof buffer - 1)
            flush();
        buffer[used++] = c;
    }
};

} // namespace

// Knows %s, %u and %c, without widths; any other character after % is printed itself, so %% gives
// one %. With %5u the text 5u would appear and the argument would stay unread for the next
// conversion.
void print_format(const char* format, ...) {
    Output out;
    va_list arguments;
    va_start(arguments, format);
    for (const char* f = format; *f != '\0'; f++) {
        // A % at the very end is printed as it stands; stepping past it would carry f beyond the
        // terminating zero.
        if (*f != '%' || f[1] == '\0') {
            out.put(*f);
            continue;
        }
        switch (*++f) {
        case 's':
            for (const char* s = va_arg(arguments, const char*); *s != '\0'; s++)
                out.put(*s);
            break;
        case 'u': {
            // Ten digits hold the largest 32-bit value, 4294967295.
            char digits[10];
            int n = 0;
            unsigned value = va_arg(arguments, unsigned);
            // Digits come out lowest first, 305 as 5, 0, 3, and are printed backwards; the body
            // runs once even for 0.
            do {
                digits[n++] = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value != 0);
            while (n > 0)
                out.put(digits[--n]);
            break;
        }
        case 'c':
            out.put(static_cast<char>(va_arg(arguments, int)));
            break;
        default:
            out.put(*f);
            break;
        }
    }
    va_end(arguments);
    out.flush();
}
