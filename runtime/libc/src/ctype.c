// Character classes of the "C" locale. Arguments outside 0..255 (EOF among them) belong to no class.
#include <ctype.h>

static int InRange(int c, int low, int high) {
  return c >= low && c <= high;
}

int isdigit(int c) {
  return InRange(c, '0', '9');
}
int islower(int c) {
  return InRange(c, 'a', 'z');
}
int isupper(int c) {
  return InRange(c, 'A', 'Z');
}
int isalpha(int c) {
  return islower(c) || isupper(c);
}
int isalnum(int c) {
  return isalpha(c) || isdigit(c);
}
int isxdigit(int c) {
  return isdigit(c) || InRange(c, 'a', 'f') || InRange(c, 'A', 'F');
}
int isblank(int c) {
  return c == ' ' || c == '\t';
}
int isspace(int c) {
  return c == ' ' || InRange(c, '\t', '\r');
}
int iscntrl(int c) {
  return InRange(c, 0, 0x1F) || c == 0x7F;
}
int isprint(int c) {
  return InRange(c, 0x20, 0x7E);
}
int isgraph(int c) {
  return InRange(c, 0x21, 0x7E);
}
int ispunct(int c) {
  return isgraph(c) && !isalnum(c);
}
int tolower(int c) {
  return isupper(c) ? c - 'A' + 'a' : c;
}
int toupper(int c) {
  return islower(c) ? c - 'a' + 'A' : c;
}
