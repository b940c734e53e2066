// platform/vorn_mixer.cpp
#include "platform/vorn_mixer.h"
#include <climits>
#include <cstdlib>
#include <cstring>

// Heads of the level lists; a node joins at the head, so each list runs newest first.
static mixer_node *left_lists[MIXER_LEVELS];
// A playing voice hangs in the list of its level, once per channel; this side gets nodes of stereo
// voices alone. The lists are shared by all mixers of the process.
static mixer_node *right_lists[MIXER_LEVELS];
// scale_tables[level - 1][byte]: the sample scaled to that level; level 0 is silence.
static int (*scale_tables)[256];

static int tables_build(void)
{
    // The table pointer doubles as the mark that the setup has run, so later calls don't empty
    // lists that may hold playing voices.
    if (scale_tables)
        return 1;
    scale_tables = (int (*)[256])malloc(sizeof(int[256]) * (MIXER_LEVELS - 1));
    if (!scale_tables)
        return 0;
    for (int i = 0; i < MIXER_LEVELS; i++)
        left_lists[i] = right_lists[i] = nullptr;
    for (int level = 1; level < MIXER_LEVELS; level++)
        for (int b = 0; b < 256; b++) {
            // Byte 128 is the midpoint. At level 16, byte 228 gives 99 * 16 / 32 = 49 and byte 28
            // gives -49, so both halves scale alike.
            int s = b - 128;
            scale_tables[level - 1][b] = s > 0 ? (s - 1) * level / 32 : s < 0 ? -((-s - 1) * level / 32) : 0;
        }
    return 1;
}

static void node_link(mixer_node *node, mixer_node **head)
{
    node->next = *head;
    if (node->next)
        node->next->link = &node->next;
    *head = node;
    // link holds the address of whichever pointer leads to this node, the list head or the
    // previous node's next. That lets node_unlink work without knowing the list.
    node->link = head;
}

static void node_unlink(mixer_node *node)
{
    // A null link means the node is in no list, so a stopped voice or the unused right node of a
    // mono voice can be unlinked without effect.
    if (!node->link)
        return;
    *node->link = node->next;
    if (node->next)
        node->next->link = node->link;
    node->link = nullptr;
    node->next = nullptr;
}

static void voice_link(mixer_voice *v)
{
    node_link(&v->left, &left_lists[v->left.level]);
    if (v->flags & VOICE_STEREO)
        node_link(&v->right, &right_lists[v->right.level]);
}

static void voice_unlink(mixer_voice *v)
{
    node_unlink(&v->left);
    node_unlink(&v->right);
}

// Splits the volume between the channels by pan. Full volume at pan 0 gives 15 on both sides; a
// mono voice counts as panned fully left, which gives 31 and 0. The level selects the list, so a
// linked voice must be unlinked before this runs.
static void voice_set_levels(mixer_voice *v)
{
    uint32_t volume = (uint32_t)v->volume;
    int pan = (v->flags & VOICE_STEREO) ? v->pan : -32768;
    v->left.level = (uint8_t)(((uint32_t)(32767 - pan) * volume) >> 26);
    v->right.level = (uint8_t)((volume * (uint32_t)(pan + 32768)) >> 26);
}

sample_data *sample_data_create(int length)
{
    sample_data *d = (sample_data *)malloc(sizeof(sample_data) + (size_t)length);
    if (!d)
        return nullptr;
    d->references = 1;
    d->length = length;
    // The bytes follow the header in the same block and are not cleared; the caller fills them.
    d->bytes = (uint8_t *)(d + 1);
    return d;
}

void sample_data_release(sample_data *d)
{
    if (d && --d->references <= 0)
        free(d);
}

void sample_data_write(sample_data *d, int length, const uint8_t *data, int offset)
{
    int size = d->length;
    if (length <= 0 || size <= 0)
        return;
    // Just the last size bytes would survive the wrapping, so the earlier ones are skipped. With
    // size 10, length 25 and offset 0, the final 10 bytes start at 15 % 10 = 5.
    if (length > size) {
        data += length - size;
        offset += length - size;
        length = size;
    }
    int start = offset % size;
    // The remainder of a negative offset is negative: -3 with size 10 becomes 7.
    if (start < 0)
        start += size;
    if (start + length > size) {
        int first = size - start;
        memcpy(d->bytes + start, data, (size_t)first);
        memcpy(d->bytes, data + first, (size_t)(length - first));
    } else {
        memcpy(d->bytes + start, data, (size_t)length);
    }
}

mixer_voice *mixer_sound_create(mixer *m, int length, const uint8_t *data, int rate)
{
    if (!tables_build())
        return nullptr;
    // A negative rate or an empty sound has nothing to play and would index outside the data.
    if (length <= 0 || !data || rate < 0 || m->device_rate <= 0)
        return nullptr;
    // The length after conversion to the device rate: 1000 bytes at 11025 become 2000 on a 22050
    // device. One byte at 44100 becomes 0 there and is refused. The product needs 64 bits.
    int64_t n = rate == 0 ? length : (int64_t)length * m->device_rate / rate;
    if (n <= 0 || n > INT_MAX / 2)
        return nullptr;
    sample_data *d = sample_data_create((int)n);
    mixer_voice *v = (mixer_voice *)calloc(1, sizeof(mixer_voice));
    if (!d || !v) {
        free(d);
        free(v);
        return nullptr;
    }
    if (rate == 0) {
        memcpy(d->bytes, data, (size_t)length);
    } else {
        // Nearest lower sample: output k takes input floor(k * length / n).
        int step = (int)(length / n), remainder = (int)(length % n), at = 0;
        // Carries the fraction of the input step in whole numbers. Length 2 stretched to n = 5 has
        // step 0 and remainder 2, and the outputs take inputs 0, 0, 0, 1, 1.
        int64_t carry = 0;
        for (int k = 0; k < (int)n; k++) {
            d->bytes[k] = data[at];
            at += step;
            carry += remainder;
            if (carry >= n) {
                carry -= n;
                at++;
            }
        }
    }
    v->left.owner = v->right.owner = v;
    v->flags = m->stereo ? VOICE_STEREO : 0;
    v->device_rate = m->device_rate;
    // The data is already at the device rate, so this plays one sample per frame until
    // mixer_sound_set_rate changes it.
    v->rate = m->device_rate;
    v->volume = 32767;
    v->pan = 0;
    v->data = d;
    voice_set_levels(v);
    return v;
}

mixer_voice *mixer_sound_duplicate(mixer_voice *source)
{
    mixer_voice *v = (mixer_voice *)calloc(1, sizeof(mixer_voice));
    if (!v)
        return nullptr;
    v->left.owner = v->right.owner = v;
    // The play, restart and finish flags are left out, so a copy of a playing voice starts out
    // stopped.
    v->flags = source->flags & (VOICE_STEREO | VOICE_LOOP);
    v->device_rate = source->device_rate;
    v->rate = source->rate;
    v->volume = source->volume;
    v->pan = source->pan;
    v->data = source->data;
    // Both voices share the samples from here on: mixer_sound_write through either changes what
    // both play.
    v->data->references++;
    voice_set_levels(v);
    return v;
}

void mixer_sound_free(mixer_voice *v)
{
    if (!v)
        return;
    // The lists point into the voice itself, so its nodes must leave them before it is freed.
    voice_unlink(v);
    sample_data_release(v->data);
    free(v);
}

int mixer_sound_play(mixer_voice *v)
{
    v->flags = (uint8_t)((v->flags | VOICE_RESTART) & ~VOICE_FINISHED);
    // A voice that already plays is just restarted by the next mix; linking its nodes a second
    // time would break the lists.
    if (!(v->flags & VOICE_PLAYING)) {
        v->flags |= VOICE_PLAYING;
        voice_link(v);
    }
    return 1;
}

int mixer_sound_stop(mixer_voice *v)
{
    // Stopping is a request. The next mixer_mix lets the wave run to a midpoint crossing and then
    // takes the voice out of the lists.
    v->flags |= VOICE_FINISHED;
    return 1;
}

int mixer_sound_set_rate(mixer_voice *v, int rate)
{
    v->rate = rate;
    return 1;
}

static void voice_change_levels(mixer_voice *v, int volume, int pan)
{
    int playing = v->flags & VOICE_PLAYING;
    // A new level means another list, so a playing voice is taken out under the old level and put
    // back under the new one.
    if (playing)
        voice_unlink(v);
    v->volume = volume < 0 ? 0 : volume > 32767 ? 32767 : volume;
    v->pan = pan < -32768 ? -32768 : pan > 32767 ? 32767 : pan;
    voice_set_levels(v);
    if (playing)
        voice_link(v);
}

int mixer_sound_set_volume(mixer_voice *v, int volume)
{
    voice_change_levels(v, volume, v->pan);
    return 1;
}

int mixer_sound_set_pan(mixer_voice *v, int pan)
{
    voice_change_levels(v, v->volume, pan);
    return 1;
}

int mixer_sound_set_loop(mixer_voice *v, int flag)
{
    v->flags = (uint8_t)(flag ? v->flags | VOICE_LOOP : v->flags & ~VOICE_LOOP);
    return 1;
}

int mixer_sound_get_position(mixer_voice *v)
{
    // The position counts samples at the device rate, not those of the original data. A restart
    // still waiting for the mix counts as 0.
    if ((v->flags & VOICE_PLAYING) && !(v->flags & VOICE_RESTART))
        return v->left.position;
    return 0;
}

int mixer_sound_write(mixer_voice *v, int length, const uint8_t *data, int offset)
{
    sample_data_write(v->data, length, data, offset);
    return 1;
}

// One output frame's step through the data; 1 when the read position reached the data's end.
struct voice_step {
    int whole;
    uint32_t part;
};

static voice_step step_of(const mixer_voice *v)
{
    // A negative rate would read before the data; it holds still instead.
    uint32_t rate = v->rate > 0 ? (uint32_t)v->rate : 0, device = (uint32_t)v->device_rate;
    // The part is in units of 1/2^32 sample. Rate 33075 on a 22050 device gives whole 1 and part
    // 11025 * 97391 * 2 = 2147471550, just under a half. Dividing before multiplying keeps it
    // within 32 bits.
    return {(int)(rate / device), (uint32_t)((rate % device) * (0x80000000u / device) * 2)};
}

static int node_advance(mixer_node *node, voice_step step, int length)
{
    uint32_t before = node->fraction;
    node->fraction += step.part;
    // A fraction smaller than before has wrapped, which is one more whole sample. The position may
    // end past the data, so the caller must reset it before the next read.
    node->position += step.whole + (node->fraction < before ? 1 : 0);
    return node->position >= length;
}

static void node_render(const mixer *m, mixer_node *node, int *acc, int audible)
{
    mixer_voice *v = node->owner;
    const uint8_t *bytes = v->data->bytes;
    int length = v->data->length, frames = m->frames;
    int loop = v->flags & VOICE_LOOP;
    int new_level = (!audible || (v->flags & VOICE_FINISHED)) ? 0 : node->level;
    int changed = new_level != node->last_level || (v->flags & VOICE_RESTART);
    voice_step step = step_of(v);
    int n = 0;
    if (node->position >= length || node->position < 0)
        node->position = 0;

    // The old level plays on until the waveform crosses the midpoint, so that steps do not click.
    if (node->last_level && changed) {
        const int *table = scale_tables[node->last_level - 1];
        // The top bit tells which side of the midpoint 128 the wave is on, so a change of this bit
        // is the crossing.
        int top = bytes[node->position] & 0x80;
        while (n < frames && (bytes[node->position] & 0x80) == top) {
            acc[n++] += table[bytes[node->position]];
            if (node_advance(node, step, length)) {
                node->position = 0;
                node->fraction = 0;
                if (!loop)
                    v->flags |= VOICE_FINISHED;
                break;
            }
        }
    }
    node->last_level = (uint8_t)new_level;
    // The restart takes effect after the old sound has run out, so the jump to the start does not
    // cut the wave off midway.
    if (v->flags & VOICE_RESTART) {
        node->position = 0;
        node->fraction = 0;
    }
    if ((v->flags & VOICE_FINISHED) || n == frames)
        return;

    if (new_level) {
        const int *table = scale_tables[new_level - 1];
        for (; n < frames; n++) {
            acc[n] += table[bytes[node->position]];
            if (node_advance(node, step, length)) {
                // A loop keeps its fraction, so the step stays even across the seam.
                node->position = 0;
                if (!loop) {
                    v->flags |= VOICE_FINISHED;
                    node->fraction = 0;
                    return;
                }
            }
        }
        return;
    }

    // Silent but playing: only the position moves.
    int64_t rate = v->rate > 0 ? v->rate : 0;
    // 512 frames at rate 11025 on a 22050 device move 256 samples. The modulo for loops also
    // covers a jump over several rounds.
    int64_t at = node->position + (int64_t)(frames - n) * rate / v->device_rate;
    if (at >= length) {
        if (loop) {
            at %= length;
        } else {
            v->flags |= VOICE_FINISHED;
            at = 0;
        }
    }
    node->position = (int)at;
    node->fraction = 0;
}

static int clamp_int(int x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : x; }

static void output_convert(const mixer *m)
{
    int channels = m->stereo ? 2 : 1;
    for (int i = 0; i < m->frames; i++)
        for (int c = 0; c < channels; c++) {
            int v = (c ? m->right : m->left)[i];
            int at = i * channels + c;
            if (m->sixteen_bit) {
                // A sum of 200 is cut to 127 and becomes 32512, or byte 255 in 8-bit output, where
                // silence is 128. memcpy lets the output buffer have any alignment.
                int16_t s = (int16_t)(clamp_int(v, -127, 127) * 256);
                memcpy(m->output + 2 * at, &s, 2);
            } else {
                m->output[at] = (uint8_t)(clamp_int(v, -128, 127) + 128);
            }
        }
}

void mixer_mix(mixer *m)
{
    memset(m->left, 0, sizeof(int) * (size_t)m->frames);
    if (m->stereo)
        memset(m->right, 0, sizeof(int) * (size_t)m->frames);
    // The limit counts nodes, so a stereo voice can use two. Nodes beyond it are rendered as
    // inaudible and keep moving, and the loudest-first order makes the quiet ones lose.
    int budget = m->voice_limit;

    // Loudest first; within a level one left node, then one right node.
    for (int level = MIXER_LEVELS - 1; level >= 0; level--) {
        mixer_node *l = left_lists[level];
        mixer_node *r = m->stereo ? right_lists[level] : nullptr;
        while (l || r) {
            if (l) {
                int audible = level > 0 && budget > 0;
                node_render(m, l, m->left, audible);
                budget -= audible;
                l = l->next;
            }
            if (r) {
                int audible = level > 0 && budget > 0;
                node_render(m, r, m->right, audible);
                budget -= audible;
                r = r->next;
            }
        }
    }

    // Every playing voice is in the left lists: keep both channels in step, retire the finished.
    for (int level = 0; level < MIXER_LEVELS; level++) {
        mixer_node *node = left_lists[level];
        while (node) {
            // Read ahead because voice_unlink clears next.
            mixer_node *next = node->next;
            mixer_voice *v = node->owner;
            // The restart flag is cleared here and not in node_render, since both channels must
            // see it. The left position then overrides the right one.
            v->flags &= (uint8_t)~VOICE_RESTART;
            v->right.position = v->left.position;
            v->right.fraction = v->left.fraction;
            if (v->flags & VOICE_FINISHED) {
                v->flags &= (uint8_t)~(VOICE_FINISHED | VOICE_PLAYING);
                voice_unlink(v);
            }
            node = next;
        }
    }
    // Without an output buffer the unclamped sums stay in m->left and m->right.
    if (m->output)
        output_convert(m);
}
