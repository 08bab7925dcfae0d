// A program that dies of an access violation, for the test that a crash fails under Wine.

int main() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
