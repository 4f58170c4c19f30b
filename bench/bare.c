/* The baseline: a static C program that does nothing. Its run under
 * bench/peak is the cost of starting and ending any program, and its
 * VmHWM the least a process holds. */
int main(void) { return 0; }
