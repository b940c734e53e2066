// core/stream_scanf.cpp: formatted input straight from a stream, one byte at a time, with
// the stream's pushback byte as the only look-ahead.
#include "core/stream.h"
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Without a width a number may be this long.
static const int FIELD_MAX = 1000000;

struct scan {
    stream *s;
    int consumed;  // bytes taken since the call began, for "%n"
};

static int scan_peek(scan *sc)
{
    if (sc->s->pushback < 0)
        sc->s->pushback = stream_getc(sc->s);
    return sc->s->pushback;
}

static void scan_take(scan *sc)
{
    sc->s->pushback = -1;
    sc->consumed++;
}

static int is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static int is_digit(int c) { return c >= '0' && c <= '9'; }

static void skip_space(scan *sc)
{
    while (is_space(scan_peek(sc)))
        scan_take(sc);
}

static int digit_value(int c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// Sign, optional prefix and digits within width; 0 when no digit was found.
static int scan_integer(scan *sc, int conversion, int width, int *value)
{
    int used = 0, negative = 0, digits = 0, base = 10;
    if (conversion == 'o')
        base = 8;
    else if (conversion == 'x' || conversion == 'X')
        base = 16;
    int c = scan_peek(sc);
    if (c == '+' || c == '-') {
        negative = c == '-';
        scan_take(sc);
        used++;
    }
    if (conversion == 'i') {
        if (used < width && scan_peek(sc) == '0') {
            scan_take(sc);
            used++;
            digits = 1;
            base = 8;
            c = scan_peek(sc);
            if (used < width && (c == 'x' || c == 'X')) {
                scan_take(sc);
                used++;
                base = 16;
            }
        }
    }
    uint32_t v = 0;  // wraps on overflow, as 32 bits do
    while (used < width && digit_value(c = scan_peek(sc)) < base) {
        v = v * (uint32_t)base + (uint32_t)digit_value(c);
        scan_take(sc);
        used++;
        digits++;
    }
    if (negative)
        v = 0u - v;
    *value = (int)v;
    return digits > 0;
}

// More significant digits than any rounding to extended precision can depend on; the digits
// behind them only tell whether anything but zeros was cut off.
static const int FLOAT_DIGITS_KEPT = 800;

// A decimal number as read: digits times 10 to the exponent.
struct scan_decimal {
    char digits[FLOAT_DIGITS_KEPT + 2];  // significant digits, then "1" when nonzero ones were cut
    int count;
    int exponent;
    int negative;
};

static void decimal_add_digit(scan_decimal *d, int c, int after_point)
{
    if (d->count == 0 && c == '0') {
        d->exponent -= after_point;  // a leading zero only moves the point
        return;
    }
    if (d->count < FLOAT_DIGITS_KEPT) {
        d->digits[d->count++] = (char)c;
        d->exponent -= after_point;
        return;
    }
    if (!after_point)
        d->exponent++;  // a cut digit before the point still counts its place
    if (c != '0' && d->digits[FLOAT_DIGITS_KEPT] == 0)
        d->digits[FLOAT_DIGITS_KEPT] = '1';  // breaks a tie the way the cut digits would
}

static int scan_float(scan *sc, int width, scan_decimal *d)
{
    memset(d, 0, sizeof *d);
    int used = 0, digits = 0;
    int c = scan_peek(sc);
    if (c == '+' || c == '-') {
        d->negative = c == '-';
        scan_take(sc);
        used++;
    }
    for (int point = 0; used < width;) {
        c = scan_peek(sc);
        if (is_digit(c)) {
            decimal_add_digit(d, c, point);
            digits++;
        } else if (c == '.' && !point) {
            point = 1;
        } else {
            break;
        }
        scan_take(sc);
        used++;
    }
    if (!digits)
        return 0;
    c = scan_peek(sc);
    if (used < width && (c == 'e' || c == 'E')) {
        scan_take(sc);
        used++;
        int sign = 1, e = 0;
        c = scan_peek(sc);
        if (used < width && (c == '+' || c == '-')) {
            sign = c == '-' ? -1 : 1;
            scan_take(sc);
            used++;
        }
        while (used < width && is_digit(c = scan_peek(sc))) {
            if (e < 100000)  // far past any finite value; keeps the sum in range
                e = e * 10 + (c - '0');
            scan_take(sc);
            used++;
        }
        d->exponent += sign * e;
    }
    if (d->digits[FLOAT_DIGITS_KEPT]) {
        d->digits[d->count++] = '1';
        d->exponent--;
    }
    return 1;
}

// The scan set behind "[" into set; returns the format behind its closing "]".
static const char *scan_set_parse(const char *f, unsigned char set[256])
{
    int invert = 0;
    if (*f == '^') {
        invert = 1;
        f++;
    }
    memset(set, 0, 256);
    if (*f == ']')
        set[(unsigned char)*f++] = 1;
    for (; *f && *f != ']'; f++) {
        unsigned char a = (unsigned char)*f;
        if (f[1] == '-' && f[2] && f[2] != ']') {
            unsigned char b = (unsigned char)f[2];
            for (int c = a; c <= b; c++)
                set[c] = 1;
            f += 2;
        } else {
            set[a] = 1;
        }
    }
    if (*f == ']')
        f++;
    if (invert)
        for (int c = 0; c < 256; c++)
            set[c] = !set[c];
    return f;
}

static void store_integer(va_list *args, int half, int value)
{
    if (half)
        *va_arg(*args, short *) = (short)value;
    else
        *va_arg(*args, int *) = value;
}

// How one conversion went.
enum { FIELD_READ, FIELD_NO_MATCH, FIELD_END };

// The bytes of "%s", "%c" or "%[" into out (null when suppressed); the count taken.
static int scan_bytes(scan *sc, char *out, int limit, const unsigned char *set)
{
    int n = 0, c;
    while (n < limit && (c = scan_peek(sc)) >= 0) {
        if (set ? !set[c] : is_space(c))
            break;
        if (out)
            out[n] = (char)c;
        scan_take(sc);
        n++;
    }
    return n;
}

// Correctly rounded to the destination's width: float, double ("l") or extended ("ll", "L",
// "q"). The runtime's conversion does the rounding; a product of a huge mantissa and a tiny
// power of ten would give infinity times zero.
static void store_float(va_list *args, int longs, const scan_decimal *d)
{
    char text[FLOAT_DIGITS_KEPT + 32];
    snprintf(text, sizeof text, "%s%.*se%d", d->negative ? "-" : "", d->count ? d->count : 1,
             d->count ? d->digits : "0", d->exponent);
    if (longs >= 2)
        *va_arg(*args, long double *) = strtold(text, nullptr);
    else if (longs == 1)
        *va_arg(*args, double *) = strtod(text, nullptr);
    else
        *va_arg(*args, float *) = strtof(text, nullptr);
}

int stream_scanf(stream *s, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    scan sc = {s, 0};
    int stored = 0;
    const char *f = format;
    while (*f) {
        unsigned char fc = (unsigned char)*f;
        if (is_space(fc)) {
            skip_space(&sc);
            f++;
            continue;
        }
        if (fc != '%') {
            if (scan_peek(&sc) != fc) {
                va_end(args);
                return -1;
            }
            scan_take(&sc);
            f++;
            continue;
        }
        f++;
        int width = 0, suppress = 0, half = 0, longs = 0;
        for (;; f++) {
            if (is_digit(*f))
                width = width < FIELD_MAX ? width * 10 + (*f - '0') : FIELD_MAX;
            else if (*f == '*')
                suppress = 1;
            else if (*f == 'h')
                half = 1;
            else if (*f == 'l')
                longs++;
            else if (*f == 'L' || *f == 'q')
                longs = 2;
            else
                break;
        }
        int conversion = (unsigned char)*f;
        if (conversion)
            f++;
        int limit = width > 0 ? width : FIELD_MAX;
        int outcome = FIELD_READ;
        if (conversion == '%') {
            if (scan_peek(&sc) != '%') {
                va_end(args);
                return -1;
            }
            scan_take(&sc);
            continue;
        }
        if (conversion == 'n') {
            if (!suppress)
                store_integer(&args, half, sc.consumed);
            continue;
        }
        if (!conversion || !strchr("dioxXfsc[", conversion))
            break;  // an unknown conversion ends the call
        if (conversion != 'c' && conversion != '[')
            skip_space(&sc);
        unsigned char set[256];
        if (conversion == '[')
            f = scan_set_parse(f, set);
        if (scan_peek(&sc) < 0) {
            outcome = FIELD_END;
        } else if (conversion == 'f') {
            scan_decimal value;
            if (!scan_float(&sc, limit, &value))
                outcome = FIELD_NO_MATCH;
            else if (!suppress)
                store_float(&args, longs, &value);
        } else if (conversion == 's' || conversion == 'c' || conversion == '[') {
            char *out = suppress ? nullptr : va_arg(args, char *);
            if (conversion == 'c') {
                int want = width > 0 ? width : 1;
                memset(set, 1, sizeof set);  // every byte, white space too
                if (scan_bytes(&sc, out, want, set) < want)
                    outcome = FIELD_END;  // the data ended inside the field
            } else {
                int n = scan_bytes(&sc, out, width > 0 ? width : INT_MAX, conversion == '[' ? set : nullptr);
                if (n == 0)
                    outcome = FIELD_NO_MATCH;
                else if (out)
                    out[n] = 0;
            }
        } else {
            int value;
            if (!scan_integer(&sc, conversion, limit, &value))
                outcome = FIELD_NO_MATCH;
            else if (!suppress)
                store_integer(&args, half, value);
        }
        if (outcome == FIELD_END) {
            va_end(args);
            return stored ? stored : -1;
        }
        if (outcome == FIELD_NO_MATCH)
            break;
        if (!suppress)
            stored++;
    }
    va_end(args);
    return stored;
}
