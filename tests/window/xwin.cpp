// orvik_xwin: the little that the editorhost check needs from the X server, without a window
// manager or extra packages.
//   orvik_xwin find NAME TIMEOUT_MS   waits for a top-level window titled NAME; prints its id
//   orvik_xwin size ID                prints "WIDTH HEIGHT" of the window
//   orvik_xwin deepest ID             prints the id of the first window at the bottom of ID's tree
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string title (xcb_connection_t* c, xcb_window_t w)
{
	auto* r = xcb_get_property_reply (c, xcb_get_property (c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
	std::string t;
	if (r)
		t.assign (static_cast<const char*> (xcb_get_property_value (r)), xcb_get_property_value_length (r));
	free (r);
	return t;
}

xcb_window_t findTopLevel (xcb_connection_t* c, xcb_window_t root, const std::string& name)
{
	auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, root), nullptr);
	xcb_window_t found = 0;
	if (!tree)
		return 0;
	for (int i = 0; i < xcb_query_tree_children_length (tree) && !found; ++i)
		if (title (c, xcb_query_tree_children (tree)[i]) == name)
			found = xcb_query_tree_children (tree)[i];
	free (tree);
	return found;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc < 3)
	{
		std::fprintf (stderr, "usage: orvik_xwin find NAME TIMEOUT_MS | size ID | deepest ID\n");
		return 2;
	}
	xcb_connection_t* c = xcb_connect (nullptr, nullptr);
	if (xcb_connection_has_error (c))
	{
		std::fprintf (stderr, "orvik_xwin: no X server\n");
		return 1;
	}
	const xcb_window_t root = xcb_setup_roots_iterator (xcb_get_setup (c)).data->root;
	const std::string command = argv[1];
	int status = 1;
	if (command == "find" && argc >= 4)
	{
		const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (std::atoi (argv[3]));
		while (std::chrono::steady_clock::now () < until)
		{
			if (xcb_window_t w = findTopLevel (c, root, argv[2]))
			{
				std::printf ("%u\n", w);
				status = 0;
				break;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
	}
	else if (command == "size")
	{
		auto* g = xcb_get_geometry_reply (c, xcb_get_geometry (c, xcb_window_t (std::strtoul (argv[2], nullptr, 0))), nullptr);
		if (g)
		{
			std::printf ("%u %u\n", g->width, g->height);
			status = 0;
		}
		free (g);
	}
	else if (command == "deepest")
	{
		xcb_window_t w = xcb_window_t (std::strtoul (argv[2], nullptr, 0));
		for (;;)
		{
			auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, w), nullptr);
			if (!tree)
				break;
			const bool leaf = xcb_query_tree_children_length (tree) == 0;
			if (!leaf)
				w = xcb_query_tree_children (tree)[0];
			free (tree);
			if (leaf)
				break;
		}
		std::printf ("%u\n", w);
		status = 0;
	}
	xcb_disconnect (c);
	return status;
}
