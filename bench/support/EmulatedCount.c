/* Counts the instructions each emulated thread executes, for the benches of a
 * cross build whose programs run under qemu's user-mode emulator: a plugin of
 * the emulator (a host library, loaded with QEMU_PLUGIN=FILE,counts=PATH). The
 * counts are kept in the file PATH, one 64-bit count a slot, slot N the
 * emulator's N-th processor: in user mode each thread of the program has one,
 * the first its main thread. The file is shared with the bench, which reads a
 * thread's count while the program runs. Only the entry points the emulator
 * calls are declared here; their form is the emulator's plugin interface of
 * version 1. */
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

typedef uint64_t plugin_id;
struct qemu_plugin_tb;
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_tb_trans_cb(plugin_id id, void (*cb)(plugin_id, struct qemu_plugin_tb*));
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, void (*cb)(unsigned int, void*), int flags,
                                          void* userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { kSlots = 512 };
static uint64_t* g_counts;

/* A block's instructions, counted as it starts: each slot is written by its own
 * thread alone, read whole by the bench. */
static void Executed(unsigned int processor, void* instructions)
{
    if (processor < kSlots)
        __atomic_store_n(&g_counts[processor], g_counts[processor] + (uintptr_t)instructions, __ATOMIC_RELAXED);
}

static void Translated(plugin_id id, struct qemu_plugin_tb* block)
{
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_cb(block, Executed, 0 /* no registers read */,
                                         (void*)(uintptr_t)qemu_plugin_tb_n_insns(block));
}

__attribute__((visibility("default"))) int qemu_plugin_install(plugin_id id, const void* info, int argc, char** argv)
{
    (void)info;
    const char* path = NULL;
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "counts=", 7) == 0) path = argv[i] + 7;
    if (!path) return -1;
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (ftruncate(fd, kSlots * sizeof(uint64_t)) != 0) {
        close(fd);
        return -1;
    }
    void* map = mmap(NULL, kSlots * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return -1;
    g_counts = map;
    qemu_plugin_register_vcpu_tb_trans_cb(id, Translated);
    return 0;
}
