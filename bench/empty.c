/* An empty program: its C library's start and exit, linked as now is. */
int main(void) { return 0; }
