#version 330 core
// The depth buffer is the whole result.
void main()
{
}
