// Placeholder until the native commands land.
namespace tamarel {}
