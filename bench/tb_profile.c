/* A QEMU TCG plugin for user mode: counts, for every translated block, how many guest
 * instructions it executed, and writes one line per block start address at exit:
 *
 *     <address in hex> <instructions executed>
 *
 * The benchmark script maps the addresses to the functions of a static, non-PIE program
 * with nm. Declares only the few entry points of the plugin API (version 1, as qemu 7.2
 * exports them) that it uses, so it needs no QEMU header.
 * Build: gcc -shared -fPIC -O2 -o libtb_profile.so tb_profile.c
 * Use:   qemu-arm -plugin ./libtb_profile.so,outfile=PATH ./program (the file is replaced) */
#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
typedef struct qemu_info_t qemu_info_t;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t, struct qemu_plugin_tb*);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t, void*);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t, qemu_plugin_vcpu_tb_trans_cb_t);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb*, enum qemu_plugin_op, void*,
                                              uint64_t);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb*);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb*);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t, qemu_plugin_udata_cb_t, void*);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One record per translation. A block translated again (after the code cache is flushed)
 * gets a second record; the script adds records of the same address together. Records live
 * in chunks that are never moved, since the inline counters point into them. */
struct block {
    uint64_t vaddr;
    uint64_t insns; /* per execution */
    uint64_t executions;
};
enum { CHUNK = 65536 };
struct chunk {
    struct chunk* next;
    size_t used;
    struct block blocks[CHUNK];
};
static struct chunk* chunks;
static char outfile[512];

static void tb_trans(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    if (chunks == NULL || chunks->used == CHUNK) {
        struct chunk* c = calloc(1, sizeof *c);
        if (c == NULL) {
            return; /* out of memory: this block goes uncounted */
        }
        c->next = chunks;
        chunks = c;
    }
    struct block* b = &chunks->blocks[chunks->used++];
    b->vaddr = qemu_plugin_tb_vaddr(tb);
    b->insns = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->executions, 1);
}

static void at_exit(qemu_plugin_id_t id, void* p) {
    (void)id;
    (void)p;
    FILE* f = outfile[0] ? fopen(outfile, "w") : stderr;
    if (f == NULL) {
        return;
    }
    for (struct chunk* c = chunks; c != NULL; c = c->next) {
        for (size_t i = 0; i < c->used; i++) {
            const struct block* b = &c->blocks[i];
            if (b->executions != 0) {
                fprintf(f, "%" PRIx64 " %" PRIu64 "\n", b->vaddr, b->insns * b->executions);
            }
        }
    }
    if (f != stderr) {
        fclose(f);
    }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t* info, int argc,
                                                               char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "outfile=", 8) == 0) {
            snprintf(outfile, sizeof outfile, "%s", argv[i] + 8);
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, tb_trans);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
