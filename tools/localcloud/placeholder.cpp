// The server library grows here.
namespace lyra::localcloud {
int placeholder() { return 0; }
}
