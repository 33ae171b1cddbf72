// Placeholder until the bridge lands.
namespace tamarel {}
