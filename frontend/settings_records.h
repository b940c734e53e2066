// frontend/settings_records.h: constant initialisers of the settings' menu records.
#pragma once
#include "frontend/settings.h"

// Field by field, so the records stay constant data whatever the widgets' field order.
constexpr menu_choice settings_choice(const char *label, const char *const *names, int count, int current)
{
    menu_choice c{};
    c.label = label;
    c.names = names;
    // The count is taken on trust: it must not exceed the entries in names, and current must lie
    // below it.
    c.count = count;
    c.current = current;
    c.rect = {-1, -1, -1, -1};
    return c;
}

constexpr menu_number settings_number(const char *label, double value, double step, double minimum,
                                      double maximum)
{
    menu_number n{};
    n.label = label;
    // The default is stored as given, without being held to the minimum and maximum.
    n.value = value;
    n.step = step;
    n.minimum = minimum;
    n.maximum = maximum;
    n.rect = {-1, -1, -1, -1};
    return n;
}

constexpr menu_text settings_text(const char *label, char *buffer, int max_length)
{
    menu_text t{};
    t.label = label;
    // The limit leaves out the terminator, so the buffer needs max_length + 1 characters. The
    // record keeps the pointer, so the buffer must live as long as it does.
    t.max_length = max_length;
    t.text = buffer;
    t.insert_mode = 1;
    t.rect = {-1, -1, -1, -1};
    return t;
}

constexpr menu_binding settings_binding(const char *label, const char *key_name)
{
    menu_binding b{};
    b.label = label;
    b.key_name = key_name;
    b.axis_a = 0.0f;
    b.axis_b = 1.0f;
    b.rect = {-1, -1, -1, -1};
    return b;
}
