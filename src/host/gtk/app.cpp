// Placeholder until the windowed host lands.
namespace tamarel {}
