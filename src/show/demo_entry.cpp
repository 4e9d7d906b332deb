// The program entry: command line, console and frame-buffer device, prologue, start-up
// status lines, the show and the teardown. One thread, one straight run.
#include "demo_entry.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "demo.h"
#include "demo_show.h"
#include "devices.h"
#include "gfx_file.h"
#include "gfx_memory.h"
#include "gfx_panel.h"
#include "output.h"
#include "size_word.h"

char TXT_Display[10] = "/dev/tty1";
FILE* txt_disp = nullptr;
FILE* Frame_Buffer = nullptr;
char* String = nullptr;

namespace {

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

// The line after a device's FAIL line: the path that was tried and why it could not be
// opened.
void say_why_not_opened(const char* path, int error) {
    const bool not_made = error == ENOENT && fbdemo_path_under_dev(path);
    std::printf(
        "%s: %s%s\n", path, std::strerror(error),
        not_made ? " (nothing is created under /dev: a device that is not there is missing)" : "");
}

// The line after the frame bitmap's FAIL line: the size, the memory it needs and why it was
// not had.
void say_why_no_frame(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        std::printf("Frame_bitmap: %i x %i pixels is no frame: a frame has at least 1 x 1 pixels\n",
                    width, height);
        return;
    }
    constexpr uint64_t MIB = uint64_t{1} << 20;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    const uint64_t mib = (bytes + MIB - 1) / MIB;
    std::printf("Frame_bitmap: %i x %i pixels need %llu bytes (%llu MiB), ", width, height,
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(mib));
    const std::optional<uint64_t> at_hand = gfx_memory_available();
    if (bytes > static_cast<uint64_t>(GFX_MOST_BUFFER_BYTES)) {
        std::printf("more than the %lld bytes that one buffer may have\n",
                    static_cast<long long>(GFX_MOST_BUFFER_BYTES));
    } else if (at_hand && bytes > *at_hand) {
        std::printf("more than the %llu bytes that this process may still have\n",
                    static_cast<unsigned long long>(*at_hand));
    } else {
        std::printf("more than the heap could give\n");
    }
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
        fbdemo_read_size(arg[2], &Screen_Width);
        fbdemo_read_size(arg[3], &Screen_Height);
        std::printf("New resolution %ix%i\n", Screen_Width, Screen_Height);
    }

    txt_disp = fbdemo_open_console("wt");
    const int console_error = errno;
    std::printf("Status:");
    if (txt_disp == nullptr) {
        std::printf("fopen %s [" RED "FAIL" RESET "]\n", TXT_Display);
        say_why_not_opened(fbdemo_console_path(), console_error);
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
            const int error = errno;
            std::puts("fopen /dev/fb0 [" RED "FAIL" RESET "]");
            say_why_not_opened(fbdemo_framebuffer_path(), error);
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
        say_why_no_frame(Screen_Width, Screen_Height);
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
