/* The floor: a program that starts and exits, linked like now. */
int main(void) { return 0; }
