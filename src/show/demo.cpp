// The program entry: command line, console and frame-buffer device, prologue, start-up
// status lines, the show and the teardown. One thread, one straight run.
#include "demo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_entry.h"
#include "demo_show.h"
#include "devices.h"
#include "gfx_file.h"
#include "gfx_panel.h"
#include "output.h"

char TXT_Display[10] = "/dev/tty1";
FILE* txt_disp = nullptr;
FILE* Frame_Buffer = nullptr;
char* String = nullptr;

namespace {

// The integer conversion of "%i": optional white space and sign, then decimal, octal after a
// leading 0, or hexadecimal after a leading 0x; it stops at the first character that does not
// fit. An argument that does not begin with a number leaves *value as it was. Values beyond
// the 32-bit range saturate to INT32_MIN or INT32_MAX, as "%i" does on the 32-bit board,
// whose long is 32 bits wide (such sizes are then refused when the frame is created).
void convert_i(const char* text, int32_t* value) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    if (end == text) {
        return;
    }
    if (v > INT32_MAX) {
        *value = INT32_MAX;
    } else if (v < INT32_MIN) {
        *value = INT32_MIN;
    } else {
        *value = static_cast<int32_t>(v);
    }
}

// The most of the prologue that reaches the console: a text that goes on past it (a file
// that grows while it is read, a mistaken link to a large file) stops there.
constexpr size_t PROLOGUE_MOST_BYTES = size_t{1} << 20;

// Copies the prologue to the console in chunks: everything up to and including the next
// newline, at most STRING_LEN - 1 bytes. Bytes travel as data, never as a format, and the
// chunk length is counted, so NUL and other binary bytes arrive too. Returns false when the
// text goes on past PROLOGUE_MOST_BYTES, of which only those were copied.
bool copy_prologue(FILE* src, FILE* console) {
    size_t copied = 0;
    for (;;) {
        size_t n = 0;
        int c = 0;
        if (copied == PROLOGUE_MOST_BYTES) {
            return std::fgetc(src) == EOF;
        }
        const size_t most = std::min<size_t>(STRING_LEN - 1, PROLOGUE_MOST_BYTES - copied);
        while (n < most && (c = std::fgetc(src)) != EOF) {
            String[n++] = static_cast<char>(c);
            if (c == '\n') {
                break;
            }
        }
        String[n] = '\0';
        if (n == 0) {
            return true;
        }
        std::fwrite(String, 1, n, console);
        copied += n;
        if (c == EOF) {
            return true;
        }
    }
}

// With FBDEMO_PANEL set, the frames are converted into the panel's layout as they are
// presented: its status line names the layout, or says why it cannot be shown (then nothing
// is written and the program ends).
bool begin_presenter(FILE* device, int32_t width, int32_t height) {
    const char* setting = fbdemo_panel_setting();
    if (setting == nullptr) {
        return true;
    }
    gfx_panel_layout layout;
    std::string why;
    const bool read = std::strcmp(setting, "device") == 0
                          ? gfx_panel_layout_from_device(fileno(device), &layout, &why)
                          : gfx_panel_layout_from_text(setting, &layout, &why);
    if (!read || !gfx_panel_begin(device, layout, width, height, &why)) {
        std::printf("Panel: %s [" RED "FAIL" RESET "]\n", why.c_str());
        return false;
    }
    std::printf("Panel: %s [" GREEN "PASS" RESET "]\n", gfx_panel_describe(layout).c_str());
    return true;
}

}  // namespace

// Exit status: 0 after the show and after a help request; 1 after a lone argument that is
// not a help request and after every start-up step that fails.
int demo_main(int args, char** arg) {
    int32_t Screen_Width = 1680;
    int32_t Screen_Height = 1050;

    if (args == 2) {
        if (std::strcmp(arg[1], "-h") == 0 || std::strcmp(arg[1], "-help") == 0) {
            std::puts("command -D xres yres");
            return EXIT_SUCCESS;
        }
        return EXIT_FAILURE;
    }
    if (args == 4 && (std::strcmp(arg[1], "-D") == 0 || std::strcmp(arg[1], "-d") == 0)) {
        convert_i(arg[2], &Screen_Width);
        convert_i(arg[3], &Screen_Height);
        std::printf("New resolution %ix%i\n", Screen_Width, Screen_Height);
    }

    txt_disp = fbdemo_open_console("wt");
    std::printf("Status:");
    if (txt_disp == nullptr) {
        std::printf("fopen %s [" RED "FAIL" RESET "]\n", TXT_Display);
        return EXIT_FAILURE;
    }
    std::printf("fopen %s [" GREEN "PASS" RESET "]\n", TXT_Display);

    std::string line;
    if (!output_read_settings(&line)) {
        std::printf("%s [" RED "FAIL" RESET "]\n", line.c_str());
        return EXIT_FAILURE;
    }
    if (output_wants_kms()) {
        // The display through its KMS card: the device step's line as ever, then the line
        // that names the card, connector, mode and layout.
        Frame_Buffer = output_open_kms(Screen_Width, Screen_Height, &line);
        if (Frame_Buffer == nullptr) {
            std::printf("Output: %s [" RED "FAIL" RESET "]\n", line.c_str());
            return EXIT_FAILURE;
        }
        std::puts("fopen /dev/fb0 [" GREEN "PASS" RESET "]");
        std::printf("Output: %s [" GREEN "PASS" RESET "]\n", line.c_str());
    } else {
        Frame_Buffer = fbdemo_open_framebuffer();
        if (Frame_Buffer == nullptr) {
            std::puts("fopen /dev/fb0 [" RED "FAIL" RESET "]");
            std::fclose(txt_disp);
            txt_disp = nullptr;
            return EXIT_FAILURE;
        }
        std::puts("fopen /dev/fb0 [" GREEN "PASS" RESET "]");
        if (!begin_presenter(Frame_Buffer, Screen_Width, Screen_Height)) {
            return EXIT_FAILURE;
        }
    }
    line = output_begin(Frame_Buffer);
    if (!line.empty()) {
        std::printf("Pace: %s [" GREEN "PASS" RESET "]\n", line.c_str());
    }

    String = static_cast<char*>(std::malloc(STRING_LEN));
    if (String == nullptr) {
        std::puts("String buffer allocation [" RED "FAIL" RESET "]");
        return EXIT_FAILURE;
    }
    std::puts("String buffer allocation [" GREEN "PASS" RESET "]");

    // Only a regular file is opened: a FIFO or a device in its place would hold the start-up
    // for ever.
    const char* kind = nullptr;
    FILE* src = gfx_open_regular_file("Prologue.txt", "rt", &kind);
    if (src != nullptr) {
        std::puts("Read Prologue.txt [ " GREEN "PASS" RESET " ]");
        std::printf("Displaying Prologue.txt [ ONGOING ]\r");
        if (!copy_prologue(src, txt_disp)) {
            std::printf("Prologue.txt: longer than %zu bytes; the rest is not shown\n",
                        PROLOGUE_MOST_BYTES);
        }
        std::fclose(src);
        std::puts("Displaying Prologue.txt [ " GREEN "COMPLETE" RESET " ]");
    } else {
        if (kind != nullptr) {
            std::printf("Prologue.txt: not shown, %s, not a regular file\n", kind);
        }
        std::puts("Read Prologue.txt [ " RED "FAILED" RESET " ]");
    }

    Init_SinTable();
    gfx_init_display(txt_disp);
    std::fclose(txt_disp);
    txt_disp = nullptr;

    bitmap* Frame_bitmap = gfx_create_buffer(Screen_Width, Screen_Height);
    if (Frame_bitmap == nullptr) {
        std::puts("Frame_bitmap allocation [" RED "FAIL" RESET "]");
        return EXIT_FAILURE;
    }

    // The show sequence plays here.
    bitmap* Welcome_bitmap = nullptr;
    bitmap* Ending_bitmap = nullptr;
    bitmap* Tiles_bitmap = nullptr;
    if (!Show_Sequence(Frame_bitmap, Frame_Buffer, &Welcome_bitmap, &Ending_bitmap,
                       &Tiles_bitmap)) {
        // A failed required step ends the program at once, releasing nothing: the device
        // stream stays open until the process ends.
        std::exit(EXIT_FAILURE);
    }

    gfx_free_bitmap(Frame_bitmap);
    gfx_free_bitmap(Ending_bitmap);
    gfx_free_bitmap(Welcome_bitmap);
    gfx_free_bitmap(Tiles_bitmap);
    output_end();
    gfx_panel_end();
    std::fclose(Frame_Buffer);
    Frame_Buffer = nullptr;
    return EXIT_SUCCESS;
}
