// A program that does nothing: what starting any program costs under Wine,
// for startup_bench.sh.
int main() { return 0; }
