// Instructions that a 486 lacks, one of each kind, which the 486 check must
// refuse, and a CPUID behind the ID-bit test, which it must accept. Never run.
#include <windows.h>

extern "C" {

__attribute__((noinline)) int LaterInstructions(int a, int b) {
  asm volatile(
      "cmovne %1, %0\n\t"
      "fcomi %%st(1), %%st\n\t"
      "rdtsc\n\t"
      "cmpxchg8b (%2)\n\t"
      "sysenter\n\t"
      "nopl 0(%%eax)\n\t"
      "movd %1, %%mm0\n\t"
      "movd %1, %%xmm0\n\t"
      : "+r"(a)
      : "r"(b), "r"(&b)
      : "eax", "edx", "memory");
  return a;
}

__attribute__((noinline)) void UntestedCpuid() {
  asm volatile("xorl %%eax, %%eax\n\tcpuid" ::: "eax", "ebx", "ecx", "edx");
}

// Only a processor that can flip EFLAGS bit 21 has CPUID.
__attribute__((noinline)) int TestedCpuid() {
  int has = 0;
  asm volatile(
      "pushfl\n\t"
      "popl %%eax\n\t"
      "movl %%eax, %%ecx\n\t"
      "xorl $0x200000, %%eax\n\t"
      "pushl %%eax\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %%eax\n\t"
      "xorl %%ecx, %%eax\n\t"
      "andl $0x200000, %%eax\n\t"
      "jz 1f\n\t"
      "xorl %%eax, %%eax\n\t"
      "cpuid\n\t"
      "movl $1, %%eax\n"
      "1:"
      : "=a"(has)
      :
      : "ebx", "ecx", "edx");
  return has;
}

}  // extern "C"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (TestedCpuid()) UntestedCpuid();
  return LaterInstructions(1, 2);
}
